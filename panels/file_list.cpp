// Names and nodes of lists in the list storage.
#include "panels/file_list.hpp"

#include <new>

#include "panels/list_store.hpp"

namespace panels {

void EntryName::Assign(std::string_view text) {
    // The old bytes are kept until the new ones are copied, because text may be a view into this
    // very name.
    char* old = text_;
    text_ = nullptr;
    if (!text.empty()) {
        // A text of 254 bytes takes 1 + 254 + 1 = 256 bytes, one of 255 takes 5 + 255 + 1 = 261.
        const std::size_t prefix = text.size() < 255 ? 1 : 5;
        char* record = static_cast<char*>(store::Allocate(prefix + text.size() + 1, 1));
        if (prefix == 1) {
            record[0] = static_cast<char>(text.size());
        } else {
            const auto length = static_cast<std::uint32_t>(text.size());
            std::memcpy(record, &length, sizeof length);
            // The byte right before the text is 255 only in the long form; size() and Release()
            // tell the forms apart by it.
            record[4] = static_cast<char>(255);
        }
        std::memcpy(record + prefix, text.data(), text.size());
        record[prefix + text.size()] = '\0';
        text_ = record + prefix;
    }
    if (old) {
        // The temporary takes over the old bytes and its destructor releases them.
        EntryName gone;
        gone.text_ = old;
    }
}

void EntryName::Release() {
    if (!text_) return;
    const std::size_t prefix = static_cast<unsigned char>(text_[-1]) == 255 ? 5 : 1;
    store::Free(text_ - prefix);
    text_ = nullptr;
}

FileNode* NewNode(FileEntry entry, std::uint32_t marks) {
    FileNode* node = new (store::Allocate(sizeof(FileNode), alignof(FileNode))) FileNode;
    node->entry = std::move(entry);
    node->marks = static_cast<std::uint16_t>(marks);
    return node;
}

void DeleteNode(FileNode* node) {
    if (!node) return;
    // The destructor releases the name, so it must run before the node's own storage is freed.
    node->~FileNode();
    store::Free(node);
}

}  // namespace panels
