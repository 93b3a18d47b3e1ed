// The page speaks UTF-8; the engine's names, the files it reads and kuv's messages are in the
// bytes of the host's names (host/code_page.h). Every string of a request and of an answer
// passes through here once, at the server's edge, keys included.
#pragma once

#include <nlohmann/json.hpp>

namespace kuv::studio {

// `fromPage` with each string in the host's bytes: a character that the host's code page
// lacks becomes "?", so that a name typed with it names no file.
nlohmann::json inHostText(const nlohmann::json& fromPage);

// `forPage` with each string in UTF-8.
nlohmann::json inPageText(const nlohmann::json& forPage);

}  // namespace kuv::studio
