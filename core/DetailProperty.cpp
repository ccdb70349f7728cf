/*
 * Builds and compares the labelled facts of a window's detail, and names the three enums that
 * describe them. The constructor marks a property unavailable when it has no value. The rawValue
 * overloads give each enum's stored text (section titles, lower-case source and sensitivity
 * names), and the FromRawValue lookups reverse them by scanning every enumerator. Equality and
 * hashing treat texts through textEqual and textHash.
 */
#include "core/DetailProperty.h"

#include "core/TextCompare.h"

namespace paneprobe {

DetailProperty::DetailProperty(std::string key, std::string label, std::optional<std::string> value,
                               Source source, Section section, std::optional<std::string> note,
                               Sensitivity sensitivity, bool advanced)
    : key(std::move(key)), label(std::move(label)), value(std::move(value)),
      source(this->value ? source : Source::unavailable), section(section), note(std::move(note)),
      sensitivity(sensitivity), advanced(advanced) {}

std::string DetailProperty::displayValue() const {
    return value.value_or("Unavailable");
}

std::string_view rawValue(DetailProperty::Section section) {
    // The last enumerator shares the fall-through return with any out-of-range value, so every
    // input yields some text.
    switch (section) {
    case DetailProperty::Section::window:
        return "Window";
    case DetailProperty::Section::application:
        return "Application";
    case DetailProperty::Section::process:
        return "Process";
    case DetailProperty::Section::signing:
        return "Code signing";
    case DetailProperty::Section::display:
        break;
    }
    return "Display";
}

std::string_view rawValue(DetailProperty::Source source) {
    switch (source) {
    case DetailProperty::Source::reported:
        return "reported";
    case DetailProperty::Source::inferred:
        return "inferred";
    case DetailProperty::Source::unavailable:
        break;
    }
    return "unavailable";
}

std::string_view rawValue(DetailProperty::Sensitivity sensitivity) {
    switch (sensitivity) {
    case DetailProperty::Sensitivity::none:
        return "none";
    case DetailProperty::Sensitivity::title:
        return "title";
    case DetailProperty::Sensitivity::path:
        return "path";
    case DetailProperty::Sensitivity::user:
        break;
    }
    return "user";
}

std::optional<DetailProperty::Section> DetailProperty::sectionFromRawValue(std::string_view raw) {
    // Linear scan over allSections with an exact byte comparison, so "window" finds nothing; only
    // the title "Window" does.
    for (Section section : allSections) {
        if (rawValue(section) == raw)
            return section;
    }
    return std::nullopt;
}

std::optional<DetailProperty::Source> DetailProperty::sourceFromRawValue(std::string_view raw) {
    // Tries each enumerator in turn and matches the lower-case name exactly.
    for (Source source : {Source::reported, Source::inferred, Source::unavailable}) {
        if (rawValue(source) == raw)
            return source;
    }
    return std::nullopt;
}

std::optional<DetailProperty::Sensitivity> DetailProperty::sensitivityFromRawValue(std::string_view raw) {
    for (Sensitivity sensitivity :
         {Sensitivity::none, Sensitivity::title, Sensitivity::path, Sensitivity::user}) {
        if (rawValue(sensitivity) == raw)
            return sensitivity;
    }
    return std::nullopt;
}

bool DetailProperty::operator==(const DetailProperty& other) const {
    // Keys, labels, values and notes compare through textEqual, so texts that differ only in
    // canonical form still count as equal; the enums and the flag compare directly.
    return textEqual(key, other.key) && textEqual(label, other.label) &&
           optionalTextEqual(value, other.value) && source == other.source && section == other.section &&
           optionalTextEqual(note, other.note) && sensitivity == other.sensitivity &&
           advanced == other.advanced;
}

} // namespace paneprobe

std::size_t
std::hash<paneprobe::DetailProperty>::operator()(const paneprobe::DetailProperty& p) const noexcept {
    using paneprobe::hashCombine;
    using paneprobe::textHash;
    // Hashes every member that operator== compares. An absent value or note contributes 0 and a
    // present one its text hash plus 1.
    std::size_t seed = textHash(p.key);
    hashCombine(seed, textHash(p.label));
    hashCombine(seed, p.value ? textHash(*p.value) + 1 : 0);
    hashCombine(seed, static_cast<std::size_t>(p.source));
    hashCombine(seed, static_cast<std::size_t>(p.section));
    hashCombine(seed, p.note ? textHash(*p.note) + 1 : 0);
    hashCombine(seed, static_cast<std::size_t>(p.sensitivity));
    hashCombine(seed, p.advanced ? 1 : 0);
    return seed;
}
