/*
 * Converts between time points and fixed-width UTC stamps, and derives strictly increasing stamps
 * from a previous one. next parses the previous stamp and, when `now` is not later, returns that
 * stamp plus one millisecond; otherwise it formats `now`.
 */
#include "core/Stamp.hpp"

#include <cstdio>
#include <ctime>

namespace corvane::server {

using namespace std::chrono;

std::string Stamp::format(system_clock::time_point at) {
  // Flooring truncates sub-millisecond parts, and flooring to days keeps times before the epoch on
  // the right calendar day.
  const auto ms = floor<milliseconds>(at);
  const auto days = floor<std::chrono::days>(ms);
  const year_month_day ymd{days};
  const hh_mm_ss hms{ms - days};
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()), static_cast<int>(hms.subseconds().count()));
  return buffer;
}

std::optional<system_clock::time_point> Stamp::parse(const std::string& text) {
  int y = 0;
  unsigned mo = 0, d = 0;
  int h = 0, mi = 0, s = 0, msec = 0;
  char z = 0;
  // The 24-character check rejects forms sscanf alone would accept, such as a one-digit month.
  if (text.size() != 24 ||
      std::sscanf(text.c_str(), "%4d-%2u-%2uT%2d:%2d:%2d.%3d%c", &y, &mo, &d, &h, &mi, &s, &msec, &z) != 8 ||
      z != 'Z') {
    return std::nullopt;
  }
  const year_month_day ymd{year{y}, month{mo}, day{d}};
  // ok() rejects impossible dates such as February 30.
  if (!ymd.ok()) return std::nullopt;
  return sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} + milliseconds{msec};
}

std::string Stamp::next(system_clock::time_point now, const std::optional<std::string>& previous) {
  if (previous) {
    // Example: previous 12:00:00.123Z and now 12:00:00.1234 floors to .123, which is not later, so
    // the result is 12:00:00.124Z. An unparsable previous stamp falls through to `now`.
    if (const auto last = parse(*previous); last && floor<milliseconds>(now) <= *last) {
      return format(*last + milliseconds{1});
    }
  }
  return format(now);
}

}  // namespace corvane::server
