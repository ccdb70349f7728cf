#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace paneprobe {

// One labelled fact of the window detail, with where it comes from and what
// kind of personal data it may hold. Its identity is its key.
struct DetailProperty {
    // Raw values are the section titles; declared in display order.
    enum class Section { window, application, process, signing, display };
    enum class Source { reported, inferred, unavailable };
    // Only `title` has a redaction rule of its own.
    enum class Sensitivity { none, title, path, user };

    static constexpr std::array<Section, 5> allSections{Section::window, Section::application,
                                                        Section::process, Section::signing, Section::display};

    // An absent value always records the source as unavailable.
    DetailProperty(std::string key, std::string label, std::optional<std::string> value, Source source,
                   Section section, std::optional<std::string> note, Sensitivity sensitivity, bool advanced);

    std::string key;
    std::string label;
    std::optional<std::string> value;
    Source source;
    Section section;
    std::optional<std::string> note;
    Sensitivity sensitivity;
    bool advanced;

    const std::string& id() const { return key; }
    // The value, or "Unavailable".
    std::string displayValue() const;

    static std::optional<Section> sectionFromRawValue(std::string_view raw);
    static std::optional<Source> sourceFromRawValue(std::string_view raw);
    static std::optional<Sensitivity> sensitivityFromRawValue(std::string_view raw);

    bool operator==(const DetailProperty& other) const;
};

std::string_view rawValue(DetailProperty::Section section);
std::string_view rawValue(DetailProperty::Source source);
std::string_view rawValue(DetailProperty::Sensitivity sensitivity);

} // namespace paneprobe

template <> struct std::hash<paneprobe::DetailProperty> {
    std::size_t operator()(const paneprobe::DetailProperty& property) const noexcept;
};

// JSON form: "key", "label", "value", "source", "section", "note",
// "sensitivity", "advanced"; "value" and "note" only when present. Reading
// takes the stored source as it stands.
template <> struct nlohmann::adl_serializer<paneprobe::DetailProperty> {
    template <class Json> static void to_json(Json& j, const paneprobe::DetailProperty& p) {
        j = Json::object();
        j["key"] = p.key;
        j["label"] = p.label;
        if (p.value)
            j["value"] = *p.value;
        j["source"] = std::string(paneprobe::rawValue(p.source));
        j["section"] = std::string(paneprobe::rawValue(p.section));
        if (p.note)
            j["note"] = *p.note;
        j["sensitivity"] = std::string(paneprobe::rawValue(p.sensitivity));
        j["advanced"] = p.advanced;
    }

    template <class Json> static paneprobe::DetailProperty from_json(const Json& j) {
        using paneprobe::DetailProperty;
        auto text = [&j](const char* member) { return j.at(member).template get<std::string>(); };
        auto optionalText = [&j](const char* member) -> std::optional<std::string> {
            auto it = j.find(member);
            if (it == j.end() || it->is_null())
                return std::nullopt;
            return it->template get<std::string>();
        };
        auto parsed = [&j](const char* member, auto fromRaw) {
            auto value = fromRaw(j.at(member).template get_ref<const std::string&>());
            if (!value)
                throw Json::other_error::create(501, std::string("unknown ") + member, &j);
            return *value;
        };
        auto source = parsed("source", &DetailProperty::sourceFromRawValue);
        DetailProperty p(text("key"), text("label"), optionalText("value"), source,
                         parsed("section", &DetailProperty::sectionFromRawValue), optionalText("note"),
                         parsed("sensitivity", &DetailProperty::sensitivityFromRawValue),
                         j.at("advanced").template get<bool>());
        // Stored data keeps its source: the constructor's rule is not re-applied.
        p.source = source;
        return p;
    }
};
