#pragma once
// The interface toolkit for game code: canvases and rect layout, images and
// texts, buttons, toggles, sliders, scroll bars (crane levers), joysticks,
// canvas groups, pointer events, animators and tweens.
#include "platform/ui/Animator.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/EventSystem.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Selectable.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Sprite.hpp"
#include "platform/ui/Tween.hpp"
