/*
 * Parses a phone's status stamp, made of a date, a T or a space, a time, an optional fraction and
 * an optional zone, into a wall time. parseStatusTimestamp first normalises the text: a space
 * becomes T and a missing zone is read as UTC. It then walks the text with a Reader cursor that
 * takes fixed-width digit fields and single separators, and passes the rest to zone. Finally it
 * checks calendar and clock ranges through std::chrono and subtracts the offset.
 */
#include "ui/StatusTimestamp.hpp"

#include <cctype>
#include <chrono>
#include <string>

namespace corvane {

namespace {

// A cursor over the stamp that reads fixed-width fields and separators.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<int> digits(std::size_t count) {
        // at_ never passes the text's size, so the subtraction cannot wrap. On a short or
        // non-digit field the cursor does not move.
        if (text_.size() - at_ < count) return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text_[at_ + i];
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            // At most four digits are read, so value stays at or below 9999 and cannot overflow.
            value = value * 10 + (c - '0');
        }
        at_ += count;
        return value;
    }
    bool accept(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Nanoseconds of a fraction whose digits follow; at least one digit.
    std::optional<std::int64_t> fraction() {
        std::int64_t nanos = 0;
        // The first digit counts hundreds of millions of nanoseconds, so ".25" gives 2×100000000 +
        // 5×10000000 = 250000000. From the tenth digit on the scale is zero, so extra digits are
        // consumed but add nothing.
        std::int64_t scale = 100'000'000;
        std::size_t count = 0;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
            nanos += (text_[at_++] - '0') * scale;
            scale /= 10;
            ++count;
        }
        return count > 0 ? std::optional(nanos) : std::nullopt;
    }
    bool atEnd() const { return at_ == text_.size(); }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// "Z", or "+hh:mm" / "-hh:mm" as the offset east of UTC; none otherwise.
std::optional<std::chrono::minutes> zone(Reader& in) {
    if (in.accept('Z')) return std::chrono::minutes(0);
    int sign = 0;
    if (in.accept('+'))
        sign = 1;
    else if (in.accept('-'))
        sign = -1;
    else
        return std::nullopt;
    const auto hours = in.digits(2);
    if (!hours || !in.accept(':')) return std::nullopt;
    const auto minutes = in.digits(2);
    if (!minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    // The sign applies to the whole offset, so "-05:30" gives -330 minutes.
    return std::chrono::minutes(sign * (*hours * 60 + *minutes));
}

}  // namespace

std::optional<WallTime> parseStatusTimestamp(std::string_view text) {
    std::string stamp(text);
    // Index 10 is where the date-time separator sits after a four-digit year, month and day; a
    // space there is rewritten to T.
    if (stamp.size() > 10 && stamp[10] == ' ') stamp[10] = 'T';
    // Only a Z, + or - at index 19 or later counts as a zone, so the dashes inside the date are
    // never taken for one.
    const bool hasZone = stamp.size() > 19 && stamp.find_first_of("Z+-", 19) != std::string::npos;
    if (!hasZone) stamp += 'Z';

    Reader in(stamp);
    const auto year = in.digits(4);
    if (!year || !in.accept('-')) return std::nullopt;
    const auto month = in.digits(2);
    if (!month || !in.accept('-')) return std::nullopt;
    const auto day = in.digits(2);
    if (!day || !in.accept('T')) return std::nullopt;
    const auto hour = in.digits(2);
    if (!hour || !in.accept(':')) return std::nullopt;
    const auto minute = in.digits(2);
    if (!minute || !in.accept(':')) return std::nullopt;
    const auto second = in.digits(2);
    if (!second) return std::nullopt;
    std::int64_t nanos = 0;
    if (in.accept('.')) {
        const auto fraction = in.fraction();
        if (!fraction) return std::nullopt;
        nanos = *fraction;
    }
    const auto offset = zone(in);
    // Anything left after the zone, such as a second zone, makes the stamp unreadable.
    if (!offset || !in.atEnd()) return std::nullopt;

    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // year_month_day::ok rejects impossible days such as February 30, and a second of 60 is
    // rejected as well.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    const auto local = std::chrono::sys_days(date) + std::chrono::hours(*hour) +
                       std::chrono::minutes(*minute) + std::chrono::seconds(*second) +
                       std::chrono::nanoseconds(nanos);
    // Subtracting the offset east of UTC gives UTC, so a local 10:00 at +02:00 becomes 08:00.
    return WallTime(std::chrono::duration_cast<Duration>(local.time_since_epoch() - *offset));
}

}  // namespace corvane
