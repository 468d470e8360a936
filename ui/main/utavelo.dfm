object Form1: TForm1
  Left = 252
  Top = 119
  Width = 216
  Height = 85
  BorderIcons = [biSystemMenu]
  BorderStyle = bsSizeToolWin
  Caption = 'Tavelo'
  Color = clWhite
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  FormStyle = fsStayOnTop
  Menu = MainMenu1
  OldCreateOrder = True
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  PixelsPerInch = 96
  TextHeight = 13
  object LTavelo: TLabel
    Left = 0
    Top = 0
    Width = 208
    Height = 31
    Align = alClient
    Alignment = taCenter
    AutoSize = False
    Caption = '??????????'
    Font.Charset = EASTEUROPE_CHARSET
    Font.Color = clWindowText
    Font.Height = -27
    Font.Name = 'Courier New'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object MainMenu1: TMainMenu
    object About1: TMenuItem
      Caption = 'About'
      OnClick = About1Click
    end
  end
end
