// Which host this build runs on: the one answer that code outside the host layer may ask for.
#pragma once

namespace kuv {

#ifdef _WIN32
inline constexpr bool kWindowsHost = true;
#else
inline constexpr bool kWindowsHost = false;
#endif

}  // namespace kuv
