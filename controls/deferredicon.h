#pragma once

#include <QIcon>

#include <functional>

// An icon made only when it is first drawn or asked about. Making some icons reads and decodes
// the pictures of all their sizes at once, most of which are never shown; until then this one
// costs nothing. Copies share the icon once it is made. It counts as not null before it is
// made, so `build` has to give an icon that holds a picture.
namespace DeferredIcon {

QIcon make(std::function<QIcon()> build);

} // namespace DeferredIcon
