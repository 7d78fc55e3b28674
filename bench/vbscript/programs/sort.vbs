Sub QuickSort(a, lo, hi)
    Dim i, j, pivot, t
    i = lo : j = hi
    pivot = a((lo + hi) \ 2)
    Do While i <= j
        Do While a(i) < pivot : i = i + 1 : Loop
        Do While a(j) > pivot : j = j - 1 : Loop
        If i <= j Then
            t = a(i) : a(i) = a(j) : a(j) = t
            i = i + 1 : j = j - 1
        End If
    Loop
    If lo < j Then QuickSort a, lo, j
    If i < hi Then QuickSort a, i, hi
End Sub

Function Run(n)
    Dim a(), k, seed, ok
    ReDim a(n - 1)
    seed = 12345
    For k = 0 To n - 1
        seed = (seed * 1103 + 12345) Mod 65536
        a(k) = seed
    Next
    QuickSort a, 0, n - 1
    ok = True
    For k = 1 To n - 1
        If a(k - 1) > a(k) Then ok = False
    Next
    Run = ok
End Function
WScript.Echo Run(300000)
