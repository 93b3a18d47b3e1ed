// KUV Studio's Looks pane.
