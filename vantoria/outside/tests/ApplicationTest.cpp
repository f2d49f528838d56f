/*
 * Checks the reading of document previews against sample files, and the message box behind the
 * graphical prompt by clicking it from within. The box blocks its caller, so each click is queued
 * on a timer before the box is opened and runs in the box's own event loop.
 */
#include "QCustomApplicationInternal.h"
#include "TestApplication.h"

#include <CorvelQt/DocumentPreview.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DocumentPreview, IsReadByTheThumbnailHeaderRules) {
    testApplication();
    struct Case {
        const char* file;
        int width;
        int height;
        // Empty when the preview can be read. A failed read is expected to leave an image of size
        // 0 by 0.
        const char* failedStep;
    };
    // "fopen" is expected for more than a file that cannot be opened: a short header, a wrong
    // magic or a header without a preview report it as well.
    const Case cases[] = {
        {"landscape-v1.vtz", 200, 100, ""},
        {"portrait-v2.vtz", 100, 200, ""},
        {"square-v3.vtz", 160, 160, ""},
        {"broken/short-header.vtz", 0, 0, "fopen"},
        {"broken/bad-magic.vtz", 0, 0, "fopen"},
        {"broken/no-preview.vtz", 0, 0, "fopen"},
        {"broken/truncated-preview.vtz", 0, 0, "fread"},
        {"broken/not-jpeg.vtz", 0, 0, "decode"},
        {"missing.vtz", 0, 0, "fopen"},
    };
    for (const Case& c : cases) {
        const DocumentPreview preview = readDocumentPreview(std::string(SAMPLES_DIR) + "/" + c.file);
        EXPECT_EQ(preview.failedStep, c.failedStep) << c.file;
        EXPECT_EQ(preview.image.width(), c.width) << c.file;
        EXPECT_EQ(preview.image.height(), c.height) << c.file;
    }
}

// Clicks the button labelled label on the message box once it is up.
void clickWhenShown(const QString& label) {
    // Must be called before showAlert(), which returns only when the box is closed; a call placed
    // after it would come too late.
    QTimer::singleShot(0, [label] {
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && qobject_cast<QMessageBox*>(widget) != nullptr) {
                box = qobject_cast<QMessageBox*>(widget);
            }
        }
        ASSERT_NE(box, nullptr) << "no message box is shown";
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == label) {
                button->click();
                return;
            }
        }
        // With no matching label the box is still closed, so showAlert() returns and the test does
        // not hang.
        box->reject();
    });
}

TEST(GuiAlert, AnswersWithTheIndexOfTheButtonClicked) {
    testApplication();
    const char* const choices[] = {"Debug", "Ignore", "Exit"};
    clickWhenShown("Exit");
    EXPECT_EQ(CorvelQt::_internal::showAlert("Title", "Text", choices, 3), 2);
    clickWhenShown("Ignore");
    EXPECT_EQ(CorvelQt::_internal::showAlert("Title", "Text", choices, 3), 1);
    // Closing the box gives 0, the same as a click on the first choice, "Debug".
    clickWhenShown("no such button");
    EXPECT_EQ(CorvelQt::_internal::showAlert("Title", "Text", choices, 3), 0);
}

}  // namespace
