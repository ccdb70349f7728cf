// The settings decoder and the store's load on arbitrary bytes: never a
// crash, and always normalised settings (the defaults when undecodable) that
// survive a save and a load unchanged.
#include "core/SettingsStore.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace paneprobe;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    defaults->setData(SettingsStore::key, UserDefaults::Data(data, data + size));
    SettingsStore store(defaults);

    AppSettings loaded = store.load();
    if (!(loaded == loaded.normalized()))
        std::abort();

    auto decoded = AppSettings::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (decoded.ok()) {
        if (!(decoded.value().normalized() == loaded))
            std::abort();
    } else {
        if (decoded.error().message.empty() || !(loaded == AppSettings()))
            std::abort();
        // An undecodable entry is left in place.
        if (defaults->data(SettingsStore::key) != UserDefaults::Data(data, data + size))
            std::abort();
    }

    store.save(loaded);
    if (!(store.load() == loaded))
        std::abort();
    return 0;
}
