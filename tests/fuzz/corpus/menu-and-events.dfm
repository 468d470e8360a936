object Form1: TForm1
  Menu = MainMenu1
  OnCreate = FormCreate
  object LTavelo: TLabel
    Caption = 'a''b'#13#10'c' +
      'd'
    Font.Style = [fsBold, fsItalic]
    OnMouseDown = LinkPress
  end
  object MainMenu1: TMainMenu
    Left = 8
    Top = 8
    object About1: TMenuItem
      Caption = 'About'
      OnClick = About1Click
      object TMenuItem
      end
    end
  end
end
