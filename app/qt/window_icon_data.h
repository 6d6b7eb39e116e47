// The window's icon, pre-rendered from data/io.github.tidewren.Tidewren.svg at
// build time (render_window_icon.cpp writes the data).
#pragma once

namespace tidewren::app {

struct WindowIconImage {
  int size;                     // width and height in pixels
  const unsigned char* pixels;  // size * size RGBA pixels, premultiplied, row by row
};

// The images, smallest first; `count` receives how many there are.
const WindowIconImage* WindowIconImages(int& count);

}  // namespace tidewren::app
