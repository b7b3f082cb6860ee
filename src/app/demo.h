#pragma once
#include <string>

namespace app {
// The headless demo: a newcomer's first visit, written in the script language.
std::string demoScript();
}  // namespace app
