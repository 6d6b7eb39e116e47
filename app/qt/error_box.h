// The error box: a message under the application title. Routed through one
// replaceable function so that tests can observe it without a modal loop.
#pragma once

#include <QString>
#include <functional>

namespace tidewren::app {

using ErrorBoxFunction = std::function<void(const QString& title, const QString& message)>;

// Shows the message in an error box titled with the application title.
void ShowErrorBox(const QString& message);

// Installs another error box (an empty function restores the modal message
// box) and returns the one it replaces.
ErrorBoxFunction SetErrorBoxFunction(ErrorBoxFunction box);

}  // namespace tidewren::app
