/*
 * Runs the application's main window, from alert registration to quitting. The constructor offers
 * message boxes to the CVB library, setOpenFileWithShowGUI stores a path, and showGUI builds the
 * window if needed, loads that document's preview into it and shows it. A path must therefore be
 * set before showGUI to appear. An environment variable can make the application quit by itself,
 * after a delay or when standard input ends.
 */
#include <CorvelQt/QCustomApplication.h>

#include "ConsoleLine.h"
#include "QCustomApplicationInternal.h"
#include <CorvelQt/DocumentPreview.h>

#include "CVB/prompt.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

QCustomApplication* g_customApplication = nullptr;

namespace {

// Runs a prompt on the application's thread and waits for it there.
void runOnApplicationThread(const std::function<void()>& task) {
    QCoreApplication* application = QCoreApplication::instance();
    // A blocking queued call to the thread one is already on would deadlock, so the task runs
    // directly there.
    if (application == nullptr || QThread::currentThread() == application->thread()) {
        task();
        return;
    }
    // The caller is blocked until the task has run, which keeps the captured reference valid. The
    // application's thread must be processing events, or the wait does not end.
    QMetaObject::invokeMethod(application, [&task] { task(); }, Qt::BlockingQueuedConnection);
}

// Platforms on which no one could see a message box, let alone answer it.
bool nobodyWatches() {
    const QString platform = QGuiApplication::platformName();
    return platform == u"offscreen" || platform == u"minimal";
}

// Side in pixels of the square a preview is scaled to fit: 960x640 becomes 480x320, and smaller
// images are enlarged. The window's size is derived from it too.
constexpr int kPreviewSide = 480;

}  // namespace

class PigmoraMainWindow : public QMainWindow {
public:
    PigmoraMainWindow(const QString& title, bool showStatusBar) {
        setWindowTitle(title);
        auto* central = new QWidget(this);
        auto* layout = new QVBoxLayout(central);
        m_name = new QLabel(tr("No document"), central);
        m_preview = new QLabel(central);
        m_preview->setAlignment(Qt::AlignCenter);
        m_preview->setMinimumSize(kPreviewSide / 2, kPreviewSide / 2);
        layout->addWidget(m_name);
        // The stretch factor gives the preview the height that is left over when the window grows.
        layout->addWidget(m_preview, 1);
        setCentralWidget(central);
        if (showStatusBar) {
            // QMainWindow creates its status bar on the first call, so the call alone is enough.
            statusBar();
        }
        resize(kPreviewSide + 40, kPreviewSide + 80);
    }

    void showDocument(const std::string& path, const DocumentPreview& preview, int gpuType) {
        const QString name = QFileInfo(QString::fromStdString(path)).fileName();
        m_name->setText(name);
        // Puts the file name before the title set so far, as in "poster — Pigmora".
        setWindowTitle(name + QStringLiteral(" \u2014 ") + windowTitle());
        if (preview.image.isNull()) {
            m_preview->setText(tr("No preview (%1)").arg(QString::fromStdString(preview.failedStep)));
        } else {
            m_preview->setPixmap(QPixmap::fromImage(preview.image).scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio,
                                                                          Qt::SmoothTransformation));
        }
        // Looks the bar up instead of calling statusBar(), which would create one in a window made
        // without it.
        if (QStatusBar* bar = findChild<QStatusBar*>()) {
            bar->showMessage(QString::fromStdString(path) + tr("  (GPU type %1)").arg(gpuType));
        }
    }

private:
    QLabel* m_name;
    QLabel* m_preview;
};

namespace CorvelQt::_internal {

int showAlert(const char* title, const char* text, const char* const* choices, int numChoices) {
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QString::fromUtf8(title));
    box.setText(QString::fromUtf8(text));
    // Keeps the buttons in the order of choices, so that an index here is the index of the choice.
    // The box owns them.
    std::vector<QAbstractButton*> buttons;
    for (int i = 0; i < numChoices; ++i) {
        buttons.push_back(box.addButton(QString::fromUtf8(choices[i]), QMessageBox::AcceptRole));
    }
    box.exec();
    // exec() returns no usable index for custom buttons, so the clicked one is found by its
    // pointer.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) {
            return static_cast<int>(i);
        }
    }
    // Reached when the clicked button is not in the list, as with numChoices 0, where Qt adds an
    // OK button of its own.
    return 0;
}

}  // namespace CorvelQt::_internal

QCustomApplication::QCustomApplication(int& argc, char** argv, int productTier, bool showStatusBar)
    : QApplication(argc, argv), m_productTier(productTier), m_showStatusBar(showStatusBar) {
    // The platform name is known here because the QApplication base has already been constructed.
    if (!nobodyWatches()) {
        CVB::setGuiAlert(CorvelQt::_internal::showAlert, runOnApplicationThread);
        m_alertRegistered = true;
    }
}

QCustomApplication::~QCustomApplication() {
    // Only an application that registered the alert takes it back, and does so first, before the
    // window goes.
    if (m_alertRegistered) {
        CVB::setGuiAlert(nullptr, nullptr);
    }
    // Both are released while the QApplication base still exists; widgets must not outlive it.
    m_stdinNotifier.reset();
    m_window.reset();
}

void QCustomApplication::prepareGUI() {
    // Makes repeated calls harmless, so showGUI can call this whether or not the window was
    // prepared earlier.
    if (m_window) {
        return;
    }
    const QString title = m_productTier == kTierPro ? QStringLiteral("Pigmora Pro") : QStringLiteral("Pigmora");
    m_window = std::make_unique<PigmoraMainWindow>(title, m_showStatusBar);
    console("QCustomApplication: main window prepared (style \"" + style()->name().toStdString() + "\")");
}

void QCustomApplication::setOpenFileWithShowGUI(const std::string& path) {
    m_openFile = path;
}

void QCustomApplication::showGUI() {
    prepareGUI();
    const std::string gpu = " with GPU type " + std::to_string(m_gpuType);
    if (m_openFile.empty()) {
        console("QCustomApplication: showing the start window" + gpu);
    } else {
        const DocumentPreview preview = readDocumentPreview(m_openFile);
        m_window->showDocument(m_openFile, preview, m_gpuType);
        const std::string previewText =
            preview.image.isNull() ? "no preview: " + preview.failedStep
                                   : "preview " + std::to_string(preview.image.width()) + "x" +
                                         std::to_string(preview.image.height());
        console("QCustomApplication: showing \"" + m_openFile + "\" (" + previewText + ")" + gpu);
        // The document is remembered even if its preview could not be read.
        QSettings().setValue("Recent/lastDocument", QString::fromStdString(m_openFile));
    }
    m_window->show();
    armQuitTrigger();
}

void QCustomApplication::armQuitTrigger() {
    const char* setting = std::getenv("CORVELQT_QUIT_AFTER");
    // An armed notifier is kept when showGUI runs again.
    if (setting == nullptr || m_stdinNotifier) {
        return;
    }
    const std::string value = setting;
    if (value == "stdin") {
        m_stdinNotifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(m_stdinNotifier.get(), &QSocketNotifier::activated, this, [this] {
            char buffer[256];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            // Input itself is read and dropped; only its end or a read error quits. The notifier
            // is switched off first, because a closed input stays readable and would keep firing.
            if (got <= 0) {
                m_stdinNotifier->setEnabled(false);
                quit();
            }
        });
        return;
    }
    char* end = nullptr;
    const long milliseconds = std::strtol(value.c_str(), &end, 10);
    // The whole value must be a non-negative number: "1500" quits after 1.5 seconds, while
    // "1500ms" and "-1" are ignored. The empty string needs its own test, since strtol reads it as
    // 0 with end at the terminator.
    if (!value.empty() && *end == '\0' && milliseconds >= 0) {
        // The cap of one day in milliseconds also keeps the cast to int within range.
        QTimer::singleShot(static_cast<int>(std::min(milliseconds, 86400000L)), this, [] { quit(); });
    }
}
