#pragma once
// The interface toolkit for game code: canvases and rect layout, images and
// texts, buttons, toggles, sliders, scroll bars (crane levers), joysticks,
// canvas groups, pointer events, animators and tweens.
#include "engine/ui/Animator.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Sprite.hpp"
#include "engine/ui/Tween.hpp"
