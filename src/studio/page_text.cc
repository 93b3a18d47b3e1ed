// Strings of JSON between the page's UTF-8 and the host's bytes.
#include "studio/page_text.h"

#include <string>
#include <string_view>

#include "host/code_page.h"

namespace kuv::studio {
namespace {

using Conversion = std::string (*)(std::string_view);

nlohmann::json converted(const nlohmann::json& value, Conversion convert) {
  if (value.is_string()) {
    return convert(value.get_ref<const std::string&>());
  }
  if (value.is_array()) {
    nlohmann::json array = nlohmann::json::array();
    for (const nlohmann::json& element : value) {
      array.push_back(converted(element, convert));
    }
    return array;
  }
  if (value.is_object()) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, element] : value.items()) {
      object[convert(key)] = converted(element, convert);
    }
    return object;
  }
  return value;
}

}  // namespace

nlohmann::json inHostText(const nlohmann::json& fromPage) {
  return converted(fromPage, hostTextOfUtf8);
}

nlohmann::json inPageText(const nlohmann::json& forPage) {
  return converted(forPage, utf8OfHostText);
}

}  // namespace kuv::studio
