// Element paths on the command line: steps separated by '/', each an element name with predicates in
// brackets that the tool applies itself, and a final "@name" for an attribute.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "component/IZEBXml.h"

namespace zebcli {

// One bracket of a step: [N] (the N-th, from 1), [@a] (has attribute a), [@a="v"] or [@a='v'].
struct StepPredicate {
    enum Kind { Position, HasAttribute, AttributeIs };
    Kind kind = Position;
    uint32_t position = 0;  // Position: from 1
    ZString attribute;      // HasAttribute, AttributeIs
    ZString value;          // AttributeIs
};

struct PathStep {
    ZString name;  // what the library's element search gets: the step without its brackets
    std::vector<StepPredicate> predicates;  // applied in order, each to what the ones before it left
};

struct ElementPath {
    std::vector<PathStep> steps;
    ZString attribute;  // from a final "@name", else empty
};

// Splits at the '/' that stand outside brackets and quotes; one leading '/' is dropped, since paths
// always start at the top level. Fails (nullopt, `error` set to a message that names the part at fault)
// on an empty path, an empty step, or a bracket that is not one of the predicates above.
std::optional<ElementPath> ParseElementPath(const std::string& utf8, std::string& error);

// The elements a step chooses on the cursor's level: their ordinals (from 0) among the level's elements
// of the step's name, in document order. Leaves the level with no element current.
std::vector<uint32_t> ChooseOnLevel(IZEBXml* xml, const PathStep& step);

// Runs `atLevel` once for each level that holds the last step's elements: every element that each
// leading step chooses is stepped into in turn. `atLevel` gets the last step and the ordinals it
// chooses there (never none), with the cursor at that level and no element current, and returns how
// many elements it handled. Returns the total; the cursor ends at the top level.
uint32_t ForEachLevel(
    IZEBXml* xml, const ElementPath& path,
    const std::function<uint32_t(const PathStep& step, const std::vector<uint32_t>& chosen)>& atLevel);

// Steps into the first element each leading step chooses; false when one chooses none.
bool EnterFirstParent(IZEBXml* xml, const ElementPath& path);

// A forward walk over the elements of one name on the cursor's level, from its start, for visiting
// chosen ordinals in increasing order through slot 9.
class LevelWalk {
  public:
    LevelWalk(IZEBXml* xml, const ZString& name) : xml_(xml), name_(name) { xml_->RewindLevel(); }
    // Moves until the next element of the name is the one of `ordinal`; false when the level holds
    // fewer.
    bool Before(uint32_t ordinal) {
        while (next_ < ordinal)
            if (!Step()) return false;
        return next_ == ordinal;
    }
    // Moves onto the element of `ordinal`.
    bool On(uint32_t ordinal) { return Before(ordinal) && Step(); }
    // After a slot that went on to the next element itself (19, 29).
    void Moved() { ++next_; }

  private:
    bool Step() {
        if (!xml_->LocateNext(name_.c_str())) return false;
        ++next_;
        return true;
    }
    IZEBXml* xml_;
    const ZString& name_;
    uint32_t next_ = 0;  // the ordinal the next move reaches
};

// Moves the cursor so that the next slot call that goes on to the next element of `name` (slots 9,
// 19, 29, 38, 40) reaches the one of ordinal `ordinal`.
void StandBefore(IZEBXml* xml, const ZString& name, uint32_t ordinal);

}  // namespace zebcli
