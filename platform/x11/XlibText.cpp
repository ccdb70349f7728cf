// Kept apart: Xlib's headers define macros (None, Bool, Status …) that the
// rest of the platform layer must not see.
#include "platform/x11/XlibText.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <mutex>

namespace paneprobe::XlibText {

namespace {

struct Converter {
    Display* display = nullptr;
    Atom compoundText = 0;
};

// A display of our own, used for nothing but the conversion. It needs one
// only to compare the encoding with its atoms; those are interned here once,
// so that no conversion ever talks to the server (Xlib would end the process
// if that failed). It stays open for the life of the process.
Converter& converter() {
    static Converter instance = [] {
        Converter made;
        made.display = XOpenDisplay(nullptr);
        if (made.display) {
            XInternAtom(made.display, "UTF8_STRING", False);
            made.compoundText = XInternAtom(made.display, "COMPOUND_TEXT", False);
        }
        return made;
    }();
    return instance;
}

} // namespace

std::optional<std::string> compoundTextToUtf8(std::string_view bytes) {
    // One conversion at a time: the display and Xlib's locale state are shared.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    Converter& c = converter();
    if (!c.display || c.compoundText == 0) {
        return std::nullopt;
    }
    if (bytes.empty()) {
        return std::string();
    }
    XTextProperty property{};
    property.value = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    property.encoding = c.compoundText;
    property.format = 8;
    property.nitems = bytes.size();
    char** list = nullptr;
    int count = 0;
    // The answer is the number of characters it could not convert, or a
    // negative error.
    const int unconverted = Xutf8TextPropertyToTextList(c.display, &property, &list, &count);
    std::optional<std::string> text;
    if (unconverted == 0 && list && count == 1) {
        text = list[0];
    }
    if (list) {
        XFreeStringList(list);
    }
    return text;
}

} // namespace paneprobe::XlibText
