/*
 * Builds a decoder whose options follow a style's key and date settings, and reads date text
 * through ISODateParser: the strict reader accepts only its plain form, the flexible one any form
 * parseISO knows.
 */
#include "net/DecodingStyle.h"

#include "net/ISODateParser.h"

#include <string>

namespace tallyglass {
namespace {

std::string dateText(const Decoder& d) {
    // Only a JSON string can hold a date; anything else is a type mismatch.
    if (!d.json().is_string()) d.typeMismatch("String");
    return d.json().get<std::string>();
}

Date readInternetDate(const Decoder& d) {
    const std::string text = dateText(d);
    if (auto date = ISODateParser::isoPlain(text)) return *date;
    d.dataCorrupted("Expected date string to be ISO8601-formatted.");
}

Date readFlexibleDate(const Decoder& d) {
    const std::string text = dateText(d);
    if (auto date = DecodingStyle::parseISO(text)) return *date;
    // The error text quotes the whole rejected string.
    d.dataCorrupted("Unrecognized date: " + text);
}

}  // namespace

JSONDecoder DecodingStyle::makeDecoder() const {
    JSONDecoder decoder;
    decoder.options.convertFromSnakeCase = keys == Keys::convertFromSnakeCase;
    switch (dates) {
        case Dates::iso8601: decoder.options.readDate = &readInternetDate; break;
        case Dates::flexibleISO8601: decoder.options.readDate = &readFlexibleDate; break;
        // With none, readDate keeps its default from DecoderOptions.
        case Dates::none: break;
    }
    return decoder;
}

std::optional<Date> DecodingStyle::parseISO(std::string_view text) {
    if (auto date = ISODateParser::isoFractional(text)) return date;
    if (auto date = ISODateParser::isoPlain(text)) return date;
    return ISODateParser::day(text);
}

}  // namespace tallyglass
