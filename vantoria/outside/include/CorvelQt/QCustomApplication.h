// The application object of Pigmora: the process's QApplication, its main window and the
// document it opens. While it exists the base library's graphical prompts are shown as
// message boxes on its thread.
#pragma once

#include <QApplication>

#include <memory>
#include <string>

class QSocketNotifier;
class PigmoraMainWindow;

class QCustomApplication : public QApplication {
public:
    enum ProductTier : int { kTierStandard = 0, kTierPro = 1 };

    // showStatusBar adds a status line with the document's path and the GPU type.
    QCustomApplication(int& argc, char** argv, int productTier, bool showStatusBar);
    ~QCustomApplication() override;

    // Builds the main window (not shown yet); later calls do nothing.
    void prepareGUI();
    // The document showGUI() opens.
    void setOpenFileWithShowGUI(const std::string& path);
    // Opens the document if one was given and shows the main window. CORVELQT_QUIT_AFTER
    // (milliseconds, or "stdin" for the end of standard input) ends the event loop later.
    void showGUI();

    // The kind of graphics processor the viewports are set up for (QVersionCheck::GpuType);
    // -1 until the host stores the check's result.
    int m_gpuType = -1;

private:
    void armQuitTrigger();

    int m_productTier;
    bool m_showStatusBar;
    bool m_alertRegistered = false;
    std::string m_openFile;
    std::unique_ptr<PigmoraMainWindow> m_window;
    std::unique_ptr<QSocketNotifier> m_stdinNotifier;
};

// The application object while it exists; set and cleared by the host.
extern QCustomApplication* g_customApplication;
