#pragma once

#include <QString>

class QFile;

// Where the administration commands take a password from: never the command line, which other
// users see in the process list and which shells keep in their history.
namespace PasswordInput {

// Opens path for reading, or standard input for "-"; false when it cannot be opened.
bool openInput(QFile &file, const QString &path);

// The first line of the file ("-": standard input). Raises Administration::Refusal when it
// cannot be read or holds nothing.
QString fromFile(const QString &path);
// Asked twice on the terminal with echo off. Raises Administration::Refusal without a terminal
// or when the two answers differ.
QString fromTerminal(const QString &prompt);

} // namespace PasswordInput
