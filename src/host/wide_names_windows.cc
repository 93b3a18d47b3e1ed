// Exact conversions between the ANSI code page and UTF-16, the long form of names, and the
// command line's words.
#include <windows.h>

#include "host/file_identity.h"
#include "host/wide_names.h"

namespace kuv {
namespace {

constexpr char kLost[] = "?";

// A UTF-8 code page has every character but a lone surrogate, which takes the "?" here.
std::wstring withoutLoneSurrogates(std::wstring_view text) {
  std::wstring whole(text);
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const bool high = whole[i] >= 0xD800 && whole[i] <= 0xDBFF;
    const bool low = whole[i] >= 0xDC00 && whole[i] <= 0xDFFF;
    if (high && i + 1 < whole.size() && whole[i + 1] >= 0xDC00 && whole[i + 1] <= 0xDFFF) {
      ++i;
    } else if (high || low) {
      whole[i] = L'?';
    }
  }
  return whole;
}

// The command line read from the left, a word at a time.
struct CommandLine {
  std::wstring_view line;
  std::size_t at = 0;

  bool blank() const { return at < line.size() && (line[at] == L' ' || line[at] == L'\t'); }
  bool quote() const { return at < line.size() && line[at] == L'"'; }

  // Quotes hold blanks, backslashes are plain.
  std::wstring programName() {
    std::wstring name;
    for (bool quoted = false; at < line.size() && (quoted || !blank()); ++at) {
      if (quote()) {
        quoted = !quoted;
      } else {
        name.push_back(line[at]);
      }
    }
    return name;
  }

  std::optional<std::wstring> nextWord() {
    while (blank()) {
      ++at;
    }
    if (at == line.size()) {
      return std::nullopt;
    }
    std::wstring word;
    for (bool quoted = false; at < line.size() && (quoted || !blank());) {
      const std::size_t first = at;
      while (at < line.size() && line[at] == L'\\') {
        ++at;
      }
      const std::size_t backslashes = at - first;
      if (!quote()) {
        word.append(backslashes, L'\\');
        if (at < line.size() && (quoted || !blank())) {
          word.push_back(line[at++]);
        }
        continue;
      }
      word.append(backslashes / 2, L'\\');
      if (backslashes % 2 == 1) {
        word.push_back(L'"');  // \" is a quote of the word
      } else if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
        word.push_back(L'"');  // "" inside quotes too
        ++at;
      } else {
        quoted = !quoted;
      }
      ++at;
    }
    return word;
  }
};

}  // namespace

std::string ansiText(std::wstring_view text) {
  const UINT codePage = GetACP();
  const bool utf8 = codePage == CP_UTF8;
  // UTF-8 takes neither the flag nor a default character; every other code page gets both,
  // so that a character it lacks becomes "?", not its best fit.
  const std::wstring whole = utf8 ? withoutLoneSurrogates(text) : std::wstring(text);
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* lost = utf8 ? nullptr : kLost;
  const int size = static_cast<int>(whole.size());
  const int length =
      WideCharToMultiByte(codePage, flags, whole.data(), size, nullptr, 0, lost, nullptr);
  std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(codePage, flags, whole.data(), size, bytes.data(), length, lost, nullptr);
  return bytes;
}

std::optional<std::wstring> wideText(std::string_view text) {
  if (text.empty()) {
    return std::wstring();
  }
  const int size = static_cast<int>(text.size());
  std::wstring wide(text.size(), L'\0');  // never more characters than bytes
  const int length =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), size);
  if (length <= 0) {
    return std::nullopt;
  }
  wide.resize(static_cast<std::size_t>(length));
  return wide;
}

std::wstring longForm(const std::wstring& name) {
  if (name.starts_with(L"\\\\?\\")) {
    return name;
  }
  const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size <= MAX_PATH) {  // the size with the final NUL: short, or no name at all (0)
    return name;
  }
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
  if (length < MAX_PATH || length >= size) {
    return name;
  }
  full.resize(length);
  if (full.starts_with(L"\\\\.\\")) {
    return full;  // a device's own name
  }
  if (full.starts_with(L"\\\\")) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

std::optional<std::wstring> wideFileName(std::string_view path) {
  std::optional<std::wstring> wide = canNameFile(path) ? wideText(path) : std::nullopt;
  if (!wide || wide->empty()) {
    return std::nullopt;
  }
  return longForm(*wide);
}

std::vector<std::wstring> commandLineWords(std::wstring_view line) {
  CommandLine rest{line};
  std::vector<std::wstring> words{rest.programName()};
  while (std::optional<std::wstring> word = rest.nextWord()) {
    words.push_back(std::move(*word));
  }
  return words;
}

}  // namespace kuv
