/*
 * Builds the conversion failure's message in one string, reserving the full length first so that
 * appending needs no reallocation.
 */
#include "dentaku/exceptions.h"

namespace dentaku {

std::string NotAFloatMessage(std::string_view entryText) {
    static constexpr std::string_view kTail = "' は浮動小数点数ではありません";
    std::string message;
    message.reserve(1 + entryText.size() + kTail.size());
    message += '\'';
    message += entryText;
    message += kTail;
    return message;
}

} // namespace dentaku
