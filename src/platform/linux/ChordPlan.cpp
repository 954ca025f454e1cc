#include "platform/linux/ChordPlan.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "platform/linux/KeyCharacter.hpp"

namespace corvane {

ChordPlan ChordPlan::make(const std::vector<KeyStroke>& strokes, const Finder& find,
                          std::uint16_t returnKey) {
    ChordPlan plan;
    for (const auto& stroke : strokes) {
        if (stroke.key == KeyStroke::Key::returnKey) {
            plan.steps_.push_back({KeyChord{.key = returnKey, .modifiers = {}}, stroke.down});
            continue;
        }
        if (stroke.down) ++plan.characters_;
        const auto character = typableCharacter(stroke.text.reveal());
        auto chord = character ? find(*character) : std::nullopt;
        if (!chord) {
            if (!plan.unmappableAt_)
                plan.unmappableAt_ = std::max<std::size_t>(plan.characters_, 1);
            continue;
        }
        plan.steps_.push_back({std::move(*chord), stroke.down});
    }
    if (plan.unmappableAt_) plan.steps_.clear();
    return plan;
}

std::string ChordPlan::unmappableLine() const {
    return "Teclado: el carácter " + std::to_string(unmappableAt_.value_or(0)) + " de " +
           std::to_string(characters_) +
           " no se puede escribir con este teclado; no se escribe nada";
}

void ChordPlan::play(const Press& press) const {
    std::map<std::uint16_t, int> held;
    std::vector<std::uint16_t> pressOrder;
    const auto hold = [&](std::uint16_t code) {
        if (held[code]++ > 0) return;
        press(code, true);
        pressOrder.push_back(code);
    };
    const auto letGo = [&](std::uint16_t code) {
        auto found = held.find(code);
        if (found == held.end() || found->second == 0) return;
        if (--found->second == 0) press(code, false);
    };
    for (const auto& step : steps_) {
        if (step.down) {
            for (const auto modifier : step.chord.modifiers) hold(modifier);
            hold(step.chord.key);
        } else {
            letGo(step.chord.key);
            for (auto m = step.chord.modifiers.rbegin(); m != step.chord.modifiers.rend(); ++m) {
                letGo(*m);
            }
        }
    }
    for (auto code = pressOrder.rbegin(); code != pressOrder.rend(); ++code) {
        if (std::exchange(held[*code], 0) > 0) press(*code, false);
    }
}

}  // namespace corvane
