// The page that kuv-studio hands the desktop's browser instead of its address, which holds the
// token and so must not stand on a command line: it sends the browser on at once.
#pragma once

#include <string>
#include <string_view>

namespace kuv {

// The launcher page's bytes for `url`, which it holds escaped as an attribute.
inline std::string launcherPage(std::string_view url) {
  std::string href;
  for (const char c : url) {
    href += c == '&' ? "&amp;" : c == '"' ? "&quot;" : c == '<' ? "&lt;" : std::string(1, c);
  }
  return "<!DOCTYPE html>\n<meta charset=\"utf-8\">\n<meta http-equiv=\"refresh\" content=\"0; "
         "url=" +
         href + "\">\n<title>KUV Studio</title>\n<a href=\"" + href + "\">KUV Studio</a>\n";
}

}  // namespace kuv
