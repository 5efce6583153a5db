/*
 * Defines the constructor and destructor here, where Impl is a complete type, as unique_ptr's
 * deleter needs.
 */
#include "activity/JsonLine.h"

#include "activity/JsonLineImpl.h"

namespace tallyglass {

JsonLineParser::JsonLineParser() : impl_(std::make_unique<Impl>()) {}
JsonLineParser::~JsonLineParser() = default;

}  // namespace tallyglass
