#include "platform/core/interface_language.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace quillo::platform {

void use_interface_language_for_messages() {
  setenv("LANGUAGE", kInterfaceLanguages, 1);
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  if (!messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
    std::setlocale(LC_MESSAGES, "C.UTF-8");  // may be missing; then the texts stay English
}

}  // namespace quillo::platform
