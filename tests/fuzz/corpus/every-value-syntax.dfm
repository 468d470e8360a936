object Form1: TForm1
  Left = -5
  Top = $10
  Tag = 1.5E3
  Lines.Strings = (
    'one'
    #$263A
    7)
  Columns = <
    item
      Width = 64
    end>
  Data = {
    00FF7F0A}
  Options = []
  Color = clWhite
end
