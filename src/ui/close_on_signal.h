#pragma once
// A window that closes in order when the system asks the program to end (SIGTERM at log-out or
// from `kill`, SIGINT from a terminal), as if the user had closed it.
class QWidget;

namespace tv::ui {

// Installs the handlers; call before QApplication exists so that no early signal is lost.
void CatchTerminationSignals();
// From now on a caught signal closes `window`, also one that came before this call.
void CloseOnTerminationSignal(QWidget* window);

}  // namespace tv::ui
