// The keyword colouring of the viewer's rows: the same keyword colour file and tokeniser as the
// editor's lines. A viewer row is coloured on its own, so block comments are followed within it.
#pragma once

namespace editor {

// Installs the colouring as the viewer's keyword stage.
void InstallViewerColouring();

}  // namespace editor
