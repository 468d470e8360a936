object FormaOProgramie: TFormaOProgramie
  Left = 316
  Top = 161
  BorderStyle = bsSingle
  Caption = 'About'
  ClientHeight = 218
  ClientWidth = 317
  Color = clWhite
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 78
    Top = 29
    Width = 160
    Height = 18
    Caption = 'Tavelo ver. 0.10'
    Font.Charset = EASTEUROPE_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'Courier New'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Label3: TLabel
    Left = 68
    Top = 66
    Width = 180
    Height = 18
    Caption = ''
    Font.Charset = EASTEUROPE_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'Courier New'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Hiperlacze1: THiperlacze
    Left = 82
    Top = 103
    Width = 152
    Height = 20
    Cursor = crHandPoint
    Caption = 'https://tavelo.org/'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clBlue
    Font.Height = -16
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsUnderline]
    ParentFont = False
    Transparent = True
    ColorActive = clBlue
    ColorNotActive = clBlack
    HREF = 'https://tavelo.org/'
    Underline = True
  end
  object Label4: TLabel
    Left = 34
    Top = 141
    Width = 248
    Height = 48
    Caption =
      'Tavelo uses the GNU Standard C++ Library, ' +
      'written by the Free Software Foundation.'
    Font.Charset = EASTEUROPE_CHARSET
    Font.Color = clWindowText
    Font.Height = -13
    Font.Name = 'Courier New'
    Font.Style = []
    ParentFont = False
    WordWrap = True
  end
end
