#include "extract/extraction_run.h"

namespace lzsfx {

ExtractionRun State;

}  // namespace lzsfx
