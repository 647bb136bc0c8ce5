#pragma once
// What a reader sees on a terminal, from the bytes written to it: for
// comparing a program's terminal output where the terminal (a Wine console)
// draws the text with escape sequences of its own.
#include <string>

namespace testsupport {

// The text a terminal shows for `bytes`, line by line (joined with "\n",
// trailing blanks dropped): a carriage return goes back to the line's start,
// a line feed starts a new line, tabs stop every 8 columns, a backspace and
// the escape sequences that move the cursor along the line or erase to its
// end are applied; other escape sequences (cursor shown or hidden, colours,
// titles) and control bytes are dropped. Each character takes one column.
std::string VisibleText(const std::string& bytes);

// `text` with each run of blanks (spaces and tabs) made one space: for
// comparing text whose tabs a terminal turned into cursor moves.
std::string SqueezeBlanks(const std::string& text);

}  // namespace testsupport
