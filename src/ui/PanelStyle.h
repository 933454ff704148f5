#pragma once

#include "core/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tova
{

// The look every parameter panel shares: Arial throughout, grey text, orange accents.
namespace panelstyle
{
constexpr juce::uint32 kTextGrey = 0xFF505050;
constexpr float kBodyHeight = 16.0f; // row names and units
constexpr float kNoteHeight = 15.0f; // warnings, notes and option labels

juce::Font arial(float height);

// A text label: Arial, grey unless told, left-aligned unless told.
void styleLabel(juce::Label& label, const juce::String& name, const juce::String& text,
                float height = kBodyHeight, juce::uint32 colour = kTextGrey,
                juce::Justification justification = juce::Justification::centredLeft);

// The dark maintenance pages (device, Bluetooth): light captions, 15 pt Arial.
constexpr juce::uint32 kDarkPageText = 0xFFE8E8E8;
void styleDarkPageLabel(juce::Label& label, const juce::String& name, const juce::String& text,
                        const juce::String& tooltip = {},
                        juce::Justification justification = juce::Justification::centredLeft);

// An orange-outlined group with a grey caption; name and component ID are the same.
void styleGroup(juce::GroupComponent& group, const juce::String& name, const juce::String& caption);

void styleToggle(juce::ToggleButton& toggle, const juce::String& name, const juce::String& caption,
                 const juce::String& tooltip);

void styleTextButton(juce::TextButton& button, const juce::String& name, const juce::String& caption,
                     const juce::String& tooltip);

// A horizontal slider with its value box on the right and an orange thumb.
void styleSlider(juce::Slider& slider, const juce::String& name, const juce::String& tooltip,
                 int valueBoxWidth = 80, int valueBoxHeight = 20);

// Every panel's "Reset all to default" and "Read all from Tova" buttons.
void styleResetButton(juce::TextButton& button);
void styleReadButton(juce::TextButton& button);
} // namespace panelstyle

} // namespace tova
