// A parameter as the host keeps it: copies carry their own texts.
#include "hostkit/Host.h"

namespace hostkit {

bool ParameterInfo::hasValue() const {
  return type == kParamTypeFloatSlider || type == kParamTypePopup || type == kParamTypeCheckbox;
}

bool ParameterInfo::isGroup() const {
  return type == kParamTypeGroupStart || type == kParamTypeGroupEnd;
}

// The members start out default-constructed and are then assigned, so relinking the record's texts
// stays in one place, the move assignment.
ParameterInfo::ParameterInfo(const ParameterInfo &other) {
  *this = other;
}

ParameterInfo::ParameterInfo(ParameterInfo &&other) noexcept {
  *this = std::move(other);
}

ParameterInfo &ParameterInfo::operator=(const ParameterInfo &other) {
  if (this != &other) {
    // The full copy is built aside first: if a string or vector allocation throws, this object
    // keeps its old contents. A member added to the class must be listed here and in the move
    // assignment, or copies silently lose it.
    ParameterInfo copy;
    copy.index = other.index;
    copy.identifier = other.identifier;
    copy.type = other.type;
    copy.symbol = other.symbol;
    copy.name = other.name;
    copy.groupPath = other.groupPath;
    copy.flags = other.flags;
    copy.uiFlags = other.uiFlags;
    copy.groupNumber = other.groupNumber;
    copy.minimum = other.minimum;
    copy.maximum = other.maximum;
    copy.defaultValue = other.defaultValue;
    copy.precision = other.precision;
    copy.choices = other.choices;
    copy.label = other.label;
    // For now the copied record points at the same texts as the one in other; the move below ends
    // in relinkTexts, which turns those addresses to this object's own strings.
    copy.record = other.record;
    copy.choicesText = other.choicesText;
    *this = std::move(copy);
  }
  return *this;
}

ParameterInfo &ParameterInfo::operator=(ParameterInfo &&other) noexcept {
  if (this != &other) {
    index = other.index;
    identifier = other.identifier;
    type = other.type;
    symbol = std::move(other.symbol);
    name = std::move(other.name);
    groupPath = std::move(other.groupPath);
    flags = other.flags;
    uiFlags = other.uiFlags;
    groupNumber = other.groupNumber;
    minimum = other.minimum;
    maximum = other.maximum;
    defaultValue = other.defaultValue;
    precision = other.precision;
    choices = std::move(other.choices);
    label = std::move(other.label);
    record = other.record;
    choicesText = std::move(other.choicesText);
    // Needs label, choicesText and record already in place, since it takes the strings' new
    // addresses.
    relinkTexts();
    // The moved-from record still holds its old address, whose characters may now belong to this
    // object, so it is pointed back at its own string.
    other.relinkTexts();
  }
  return *this;
}

// A short string's characters move with the object, so the record's text addresses are set
// again after every copy and move. A null address stays null.
void ParameterInfo::relinkTexts() {
  if (record.type == kParamTypePopup && record.u.popup.choices != nullptr) {
    record.u.popup.choices = choicesText.c_str();
  } else if (record.type == kParamTypeCheckbox && record.u.checkbox.label != nullptr) {
    record.u.checkbox.label = label.c_str();
  }
}

} // namespace hostkit
