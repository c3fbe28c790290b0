#include "platform/parsed_stores.h"

namespace platform::storefile {

ParsedStores& parsedStores() {
    static ParsedStores stores;
    return stores;
}
}  // namespace platform::storefile
