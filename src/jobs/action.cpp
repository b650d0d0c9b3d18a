/*
 * Turns a JSON value into an Action, from either an object keyed by field name or a list with the
 * fields in declaration order. Both forms read the `kind` tag first and pick its VariantShape from
 * SHAPES. They then start from that variant's blank value and let each FieldRule's reader store
 * one field into it. The first failing read ends the whole read with that reader's message.
 */
#include "jobs/action.h"

#include <array>
#include <span>

#include "shell/args.h"
#include "shell/json_text.h"

namespace qa {

namespace {

using json = nlohmann::json;

// The reader's short names of the two numeric field types, as they appear in
// "expected ..." texts.
constexpr std::string_view FLOAT_WORD = "f64";
constexpr std::string_view BYTE_WORD = "u8";

Result<double> read_float(const json& v) {
    if (!v.is_number()) return fail(invalid_type(v, FLOAT_WORD));
    return v.get<double>();
}

// Only an integer literal counts: 50.0 and 1e2 are floats to the parser and are
// refused like any other non-integer.
Result<std::uint8_t> read_byte(const json& v) {
    // The parser keeps unsigned and signed integers apart, so each is range-checked in its own
    // type: 300 gives "invalid value: integer `300`, expected u8", and -1 gives the same message
    // with `-1`.
    if (!v.is_number_integer()) return fail(invalid_type(v, BYTE_WORD));
    std::string text;
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n <= 255) return static_cast<std::uint8_t>(n);
        text = std::to_string(n);
    } else {
        auto n = v.get<std::int64_t>();
        if (n >= 0 && n <= 255) return static_cast<std::uint8_t>(n);
        text = std::to_string(n);
    }
    return fail("invalid value: integer `" + text + "`, expected " + std::string(BYTE_WORD));
}

Result<std::string> read_string(const json& v) {
    if (!v.is_string()) return fail(invalid_type(v, "a string"));
    return v.get<std::string>();
}

// The first element that is not a number fails the whole list with that element's error; an empty
// array gives an empty list.
Result<std::vector<double>> read_points(const json& v) {
    if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
    std::vector<double> points;
    points.reserve(v.size());
    for (const json& item : v) {
        auto p = read_float(item);
        if (!p) return fail(p.error());
        points.push_back(*p);
    }
    return points;
}

// Null is none for an optional field; a required field hands null to its rule,
// which refuses it as a wrong type.
template <class T>
Result<std::optional<T>> read_optional(const json& v, Result<T> (*rule)(const json&)) {
    if (v.is_null()) return std::optional<T>();
    auto r = rule(v);
    if (!r) return fail(r.error());
    return std::optional<T>(std::move(*r));
}

// Moves the value into its field only on success, so a failed read leaves the field as the blank
// variant set it.
template <class T>
Result<void> store(Result<T> read, T& into) {
    if (!read) return fail(read.error());
    into = std::move(*read);
    return {};
}

// One field of a variant: its JSON name, whether an object must contain it, and a reader that
// stores it into the matching alternative of the Action.
struct FieldRule {
    std::string_view name;
    bool required;
    Result<void> (*read)(const json& value, Action& into);
};

// kind is the tag word; name appears in list-length errors; blank makes the empty alternative that
// the field readers then fill.
struct VariantShape {
    std::string_view kind;
    std::string_view name;
    Action (*blank)();
    std::span<const FieldRule> fields;  // in declaration order
};

// Each reader calls std::get on its alternative, so it may only run on an Action made by the same
// shape's blank.
constexpr FieldRule DENOISE_FIELDS[] = {
    {"strength", true,
     [](const json& v, Action& a) { return store(read_byte(v), std::get<Denoise>(a).strength); }},
};
constexpr FieldRule CONVERT_FIELDS[] = {
    {"format", true,
     [](const json& v, Action& a) { return store(read_string(v), std::get<Convert>(a).format); }},
    {"bitrate", false,
     [](const json& v, Action& a) {
         return store(read_optional(v, read_string), std::get<Convert>(a).bitrate);
     }},
};
constexpr FieldRule CUT_FIELDS[] = {
    {"start", true, [](const json& v, Action& a) { return store(read_float(v), std::get<Cut>(a).start); }},
    {"end", false,
     [](const json& v, Action& a) { return store(read_optional(v, read_float), std::get<Cut>(a).end); }},
};
constexpr FieldRule SPLIT_FIELDS[] = {
    {"points", true, [](const json& v, Action& a) { return store(read_points(v), std::get<Split>(a).points); }},
};
constexpr FieldRule ENHANCE_FIELDS[] = {
    {"target_lufs", true,
     [](const json& v, Action& a) { return store(read_float(v), std::get<Enhance>(a).target_lufs); }},
};

// Indexed by ActionKind.
constexpr std::array<VariantShape, 5> SHAPES = {{
    {"denoise", "Denoise", [] { return Action(Denoise{}); }, DENOISE_FIELDS},
    {"convert", "Convert", [] { return Action(Convert{}); }, CONVERT_FIELDS},
    {"cut", "Cut", [] { return Action(Cut{}); }, CUT_FIELDS},
    {"split", "Split", [] { return Action(Split{}); }, SPLIT_FIELDS},
    {"enhance", "Enhance", [] { return Action(Enhance{}); }, ENHANCE_FIELDS},
}};

// The cast relies on SHAPES following ActionKind's order; read_action_kind only yields indexes
// below SHAPES.size().
const VariantShape& shape_of(ActionKind kind) { return SHAPES[static_cast<std::size_t>(kind)]; }

std::string element_count(std::size_t n) { return std::to_string(n) + (n == 1 ? " element" : " elements"); }

Result<Action> read_object(const json& object) {
    // The tag is read before any field, and setting the other members aside
    // cannot fail, so looking "kind" up first gives the same outcome as meeting
    // it in key order.
    auto tag = object.find("kind");
    if (tag == object.end()) return fail("missing field `kind`");
    auto kind = read_action_kind(*tag);
    if (!kind) return fail(kind.error());

    const VariantShape& shape = shape_of(*kind);
    Action action = shape.blank();
    std::array<bool, 2> met{};  // no variant has more than two fields
    // nlohmann keeps object members in a std::map keyed by std::string, whose
    // ordering compares the keys as unsigned bytes: ascending UTF-8 byte order.
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Keys arrive in key order, not declaration order, so with two bad fields the one whose
        // name sorts first is reported: for cut, {"start":"x","end":"y"} fails on `end`. Keys
        // naming no field, `kind` among them, are skipped.
        for (std::size_t i = 0; i < shape.fields.size(); ++i) {
            if (it.key() != shape.fields[i].name) continue;
            auto r = shape.fields[i].read(it.value(), action);
            if (!r) return fail(r.error());
            met[i] = true;
        }
    }
    // Required fields are checked only after every present field was read well, so a bad value is
    // reported before a missing field.
    for (std::size_t i = 0; i < shape.fields.size(); ++i)
        if (shape.fields[i].required && !met[i])
            return fail("missing field `" + std::string(shape.fields[i].name) + "`");
    return action;
}

Result<Action> read_list(const json& list) {
    // An empty list reports the same missing tag as an object without `kind`.
    if (list.empty()) return fail("missing field `kind`");
    auto kind = read_action_kind(list[0]);
    if (!kind) return fail(kind.error());

    const VariantShape& shape = shape_of(*kind);
    const std::size_t wanted = shape.fields.size();
    Action action = shape.blank();
    // Every field counts toward the length, optional ones too: ["cut", 5] fails with "invalid
    // length 1, expected struct variant Action::Cut with 2 elements", while ["cut", 5, null] gives
    // start 5 and no end.
    for (std::size_t i = 0; i < wanted; ++i) {
        if (i + 1 >= list.size())
            return fail("invalid length " + std::to_string(i) + ", expected struct variant Action::" +
                        std::string(shape.name) + " with " + element_count(wanted));
        auto r = shape.fields[i].read(list[i + 1], action);
        if (!r) return fail(r.error());
    }
    // Extra elements are checked after all fields were read, so ["split", [1], 2] reads the points
    // and then fails with "invalid length 2, expected 1 element in sequence".
    const std::size_t given = list.size() - 1;
    if (given > wanted)
        return fail("invalid length " + std::to_string(given) + ", expected " + element_count(wanted) +
                    " in sequence");
    return action;
}

}  // namespace

Result<ActionKind> read_action_kind(const json& value) {
    // Matching is exact and case-sensitive, so "Cut" is an unknown variant.
    if (!value.is_string()) return fail(invalid_type(value, "variant identifier"));
    const auto& text = value.get_ref<const std::string&>();
    for (std::size_t i = 0; i < SHAPES.size(); ++i)
        if (text == SHAPES[i].kind) return static_cast<ActionKind>(i);
    return fail("unknown variant `" + text +
                "`, expected one of `denoise`, `convert`, `cut`, `split`, `enhance`");
}

Result<Action> deserialize_action(const json& value) {
    if (value.is_object()) return read_object(value);
    if (value.is_array()) return read_list(value);
    return fail(invalid_type(value, "internally tagged enum Action"));
}

// A failure from arg_value is passed on unchanged; only the reader's message is wrapped by
// arg_error.
Result<Action> read_action_arg(const Invoke& call, std::string_view key) {
    auto value = arg_value(call, key);
    if (!value) return fail(value.error());
    auto action = deserialize_action(**value);
    if (!action) return fail(arg_error(call.command, key, action.error()));
    return action;
}

}  // namespace qa
