/*
 * Maps each HTTPMethod to its request-line token; any other value yields GET.
 */
#include "net/HTTPMethod.h"

namespace tallyglass {

std::string_view rawValue(HTTPMethod method) {
    switch (method) {
        case HTTPMethod::get: return "GET";
        case HTTPMethod::post: return "POST";
    }
    return "GET";
}

}  // namespace tallyglass
