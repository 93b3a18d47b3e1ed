// KUV Studio's Pictures pane.
