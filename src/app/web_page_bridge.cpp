#include "app/web_page_bridge.h"
