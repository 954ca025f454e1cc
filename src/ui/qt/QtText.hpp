#pragma once

#include <QString>

#include "support/L10nKey.hpp"
#include "support/Localization.hpp"

namespace corvane {

// A string table's text as Qt wants it.
inline QString qtText(const Localization& localization, L10nKey key) {
    return QString::fromStdString(localization.text(key));
}

}  // namespace corvane
