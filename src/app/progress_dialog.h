#pragma once
// The progress dialog of loading (DLG_DecoderProcess) over a ProgressLog:
// progress bar, the current and total groups, the running log and "Skip &&
// GoNext". Showing it starts the worker through the log; a timer polls the
// reading progress. OK, Cancel and Esc close it without stopping the worker;
// the window's close box does nothing.

#include <QDialog>
#include <QTimer>

#include "app/shell/progress_log.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace app {

class ProgressDialog : public QDialog {
public:
    // The log must outlive the dialog; while the dialog is open it alone
    // shows the log.
    explicit ProgressDialog(shell::ProgressLog& log, QWidget* parent = nullptr);
    ~ProgressDialog() override;

    void done(int result) override;

    // The widgets, for tests.
    QProgressBar* progressBar() const { return bar_; }
    QLabel* percentLabel() const { return percent_; }
    QPlainTextEdit* logBox() const { return logBox_; }
    QPushButton* skipButton() const { return skip_; }
    const QTimer& pollTimer() const { return timer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showTexts();
    void stopListening();

    shell::ProgressLog& log_;
    QTimer timer_;
    QProgressBar* bar_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* fileName_ = nullptr;
    QLabel* format_ = nullptr;
    QLabel* inputEpochs_ = nullptr;
    QLabel* fileCount_ = nullptr;
    QLabel* totalEpochs_ = nullptr;
    QLabel* time_ = nullptr;
    QPlainTextEdit* logBox_ = nullptr;
    QPushButton* skip_ = nullptr;
    std::size_t shownLogSize_ = 0;
    bool listening_ = false;  // the log's texts are shown here
};

}  // namespace app
