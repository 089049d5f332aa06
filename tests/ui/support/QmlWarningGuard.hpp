// QmlWarningGuard: makes every warning of the QML engine a test failure
// unless it is on the allow-list in QmlWarningGuard.cpp, so a binding loop,
// a component that cannot be made or a signal nobody hears cannot land
// silently. Installed once per process, after Qt Test has installed its own
// handler (call it inside a test function or initTestCase); the messages are
// still passed on to Qt Test's handler and printed.
#pragma once

#include <QString>

namespace quillaby::test {

void guardQmlWarnings();

// Whether a message counts as a warning of the QML engine or of QML code
// (and is not allowed); exposed so the guard's own test can check its rules.
bool isForbiddenQmlWarning(const QString& category, const QString& message);

} // namespace quillaby::test
