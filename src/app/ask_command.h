#pragma once

#include <QStringList>

namespace pagora {

// `pagora ask BOOK.pdf "QUESTION" [--scope pages:RANGES]`: answers the question from the book
// with the chat service of the settings, streaming the answer to standard output and then naming
// the pages it cited. The book is indexed first when it needs to be. `arguments` are those after
// "ask". Returns the exit status: 0 answered, 1 the book or the service failed (the reason on
// standard error), 2 a usage error.
int runAskCommand(const QStringList& arguments);

}  // namespace pagora
