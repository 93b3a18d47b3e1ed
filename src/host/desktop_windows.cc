// The desktop calls on Windows: Ctrl-C, Ctrl-Break and a closed console window through the
// console's control handler, the browser through the shell's association for a page.
#include <windows.h>
// windows.h first: these lean on its types.
#include <objbase.h>
#include <sddl.h>
#include <shellapi.h>

#include <array>
#include <string_view>
#include <thread>
#include <utility>

#include "host/desktop.h"
#include "host/launcher_page.h"
#include "host/random_source.h"
#include "host/wide_names.h"

namespace kuv {
namespace {

// Set once an end is asked for; `ended` once the studio has stopped serving.
HANDLE endEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}
HANDLE endedEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

BOOL WINAPI onConsoleControl(DWORD control) {
  SetEvent(endEvent());
  if (control == CTRL_C_EVENT || control == CTRL_BREAK_EVENT) {
    return TRUE;
  }
  // A closed window, a logoff or a shutdown ends the process as soon as this returns (and
  // after 5 s at the latest): the change in progress is finished first.
  WaitForSingleObject(endedEvent(), 4500);
  return TRUE;
}

// "D:P(A;OICI;FA;;;<this user>)": only this user may enter the folder or read what is in it.
std::wstring thisUserOnly() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return L"";
  }
  alignas(TOKEN_USER) std::array<BYTE, 512> buffer{};  // the record, then the SID it points to
  DWORD size = 0;
  std::wstring descriptor;
  LPWSTR sid = nullptr;
  if (GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()),
                          &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
    descriptor = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")";
    LocalFree(sid);
  }
  CloseHandle(token);
  return descriptor;
}

// The page that sends the browser on to the address, in a folder of its own that only this
// user can enter; both go when the studio ends.
class Launcher {
 public:
  ~Launcher() {
    if (!file_.empty()) {
      DeleteFileW(file_.c_str());
      RemoveDirectoryW(folder_.c_str());
    }
  }
  // The launcher's name, or "" when it could not be written.
  std::wstring write(const std::string& url) {
    std::array<wchar_t, MAX_PATH + 1> temporary{};
    std::array<std::uint8_t, 8> bits{};
    const std::wstring access = thisUserOnly();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!file_.empty() || GetTempPathW(MAX_PATH + 1, temporary.data()) == 0 ||
        !fillFromRandomSource(bits) || access.empty() ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(access.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
      return L"";
    }
    std::wstring folder = std::wstring(temporary.data()) + L"kuv-studio-";
    for (const std::uint8_t byte : bits) {
      folder += L"0123456789abcdef"[byte >> 4U];
      folder += L"0123456789abcdef"[byte & 0xfU];
    }
    SECURITY_ATTRIBUTES attributes{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                   .lpSecurityDescriptor = descriptor,
                                   .bInheritHandle = FALSE};
    const bool made = CreateDirectoryW(longForm(folder).c_str(), &attributes) != 0;
    LocalFree(descriptor);
    if (!made) {
      return L"";
    }
    folder_ = longForm(folder);
    file_ = longForm(folder + L"\\open.html");
    const std::string page = launcherPage(url);
    const HANDLE out = CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool whole =
        out != INVALID_HANDLE_VALUE &&
        WriteFile(out, page.data(), static_cast<DWORD>(page.size()), &written, nullptr) &&
        written == page.size();
    if (out != INVALID_HANDLE_VALUE) {
      CloseHandle(out);
    }
    return whole ? folder + L"\\open.html" : L"";
  }

 private:
  std::wstring folder_;
  std::wstring file_;
};

}  // namespace

void holdEndSignals() {
  endEvent();
  endedEvent();
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

void waitForEndSignal() {
  WaitForSingleObject(endEvent(), INFINITE);
}

void endSignalWait() {
  SetEvent(endEvent());
  SetEvent(endedEvent());
}

void startBrowser(const std::string& url, std::function<void()> failed) {
  static Launcher launcher;
  const std::wstring page = launcher.write(url);
  if (page.empty()) {
    failed();
    return;
  }
  // The shell may take a while to find and start the browser, and wants COM on its thread.
  std::thread([page, failed = std::move(failed)] {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const auto started = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (SUCCEEDED(com)) {
      CoUninitialize();
    }
    if (started <= 32) {  // its documented failure values
      failed();
    }
  }).detach();
}

}  // namespace kuv
