// PlistParser for the browser build: the engine's own XML reader (PlistXml) in place of pugixml.
#include "engine/platform/PlistParser.h"

#include "engine/platform/web/PlistXml.h"

namespace engine {

bool PlistParser::parse(const char* data, size_t size, Value& root, std::string* error) {
    return web::parsePlistXml(data, size, root, error);
}

}  // namespace engine
