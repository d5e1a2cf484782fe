#pragma once

#include <QProcessEnvironment>
#include <QStringList>

// The administration commands of the server's program: "appserver operator add CODE ...". They
// take the same database options as the server, create or migrate the schema first, and print
// what they did; bad input gets a clear message and a non-zero exit with nothing written.
namespace AdminCommand {

// True when arguments[1] names a command rather than an option.
bool isCommand(const QStringList &arguments);
int run(const QStringList &arguments, const QProcessEnvironment &environment);

} // namespace AdminCommand
