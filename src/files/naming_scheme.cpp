#include "files/naming_scheme.h"

namespace Taquil {

// Each scheme's unit defines its table.
extern const NamingScheme kRenamingScheme;
extern const NamingScheme kDirectScheme;

namespace {

// The schemes a channel can be set to: a new one is its unit, its number
// in FileNaming and its line here.
const NamingScheme* const kSchemes[] = {&kRenamingScheme, &kDirectScheme};

}  // namespace

bool ReadDatedNumberedName(const char* name, const char* stem, NameFacts& out) {
    NumberedName numbered;
    if (!ParseNumberedName(name, stem, numbered)) return false;
    out.date = numbered.date;
    out.numbered = true;
    out.period = numbered.date;
    out.number = numbered.number;
    return true;
}

const NamingScheme* SchemeOfNumber(int32_t number) {
    for (const NamingScheme* scheme : kSchemes) {
        if (static_cast<int32_t>(scheme->number) == number) return scheme;
    }
    return nullptr;
}

}  // namespace Taquil
