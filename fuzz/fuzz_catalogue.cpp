// The module catalogue reader: a catalogue, or a message; never a number that
// is not finite, and the same text always gives the same answer.

#include "fuzz_check.h"

#include "model/module_model.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = fuzzBytes(data, size);
    const CatalogueResult<ModuleModel> result = ModuleModel::fromJson(text);
    if (!result.ok()) {
        FUZZ_CHECK(!result.error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(result.error.isEmpty());
    qsizetype modules = 0;
    for (const Modules &category : result.value->modules) {
        for (const Module &module : category.module) {
            ++modules;
            (void)module.fxidValue();
            (void)module.typeText();
            for (const Alg &alg : module.alg) {
                FUZZ_CHECK(std::isfinite(alg.min));
                FUZZ_CHECK(std::isfinite(alg.max));
                FUZZ_CHECK(std::isfinite(alg.step));
            }
        }
    }
    const CatalogueResult<ModuleModel> again = ModuleModel::fromJson(text);
    FUZZ_CHECK(again.ok());
    qsizetype modulesAgain = 0;
    for (const Modules &category : again.value->modules)
        modulesAgain += category.module.size();
    FUZZ_CHECK(again.value->modules.size() == result.value->modules.size());
    FUZZ_CHECK(modulesAgain == modules);
    return 0;
}
